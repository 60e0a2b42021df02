#pragma once

class QImage;

// Draws the picture into the bitmap, stretched to fill a boxWidth × boxHeight box along the
// picture's longer side and centred along the shorter one; the box's top-left corner is the
// bitmap's. A box side of 0 counts as 100. A picture with no pixels draws nothing. Sizes and
// offsets follow fixed rules (a double-precision scale, sizes truncated, offsets rounded half to
// even) so that a picture lands on the same pixels every time.
void FitPicture(const QImage& picture, QImage& bitmap, int boxWidth, int boxHeight);
