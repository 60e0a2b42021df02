#include "draw/visualizerbase.h"

#include "draw/drawtarget.h"

VisualizerBase::VisualizerBase(int width, int height, int res)
    : VisBuff(width, height)
    , BackBmp(width, height)
    , DrawRes(res)
{
}

void VisualizerBase::SetBackGround(bool active, const Bitmap& picture)
{
    UseBkg = active;
    BackBmp.draw(0, 0, picture);
}

void VisualizerBase::beginFrame()
{
    if (FrmClear) {
        // The background bitmap has the frame's size and is opaque, so in use it covers every
        // pixel and filling with the back colour first would only be painted over.
        if (UseBkg)
            VisBuff.draw(0, 0, BackBmp);
        else
            VisBuff.fill(BkgColor);
    }
    VisBuff.setPenColor(PenColor);
}

void VisualizerBase::endFrame(DrawTarget& target) const
{
    target.copyFrom(VisBuff, 0, 0, VisBuff.width(), VisBuff.height());
}
