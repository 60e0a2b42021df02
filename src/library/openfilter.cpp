/*
 * Builds the open dialog's filter string and turns each extension into a pattern that matches
 * either letter case.
 */
#include "openfilter.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

QString caseFreePattern(const QString& extension)
{
    QString pattern = u"*."_s;
    for (const QChar c : extension) {
        // Each letter becomes a bracket pair, so "flac" gives "*.[fF][lL][aA][cC]"; digits such as
        // the 3 of mp3 stay as they are.
        if (c.isLetter())
            pattern += u'[' + c.toLower() + c.toUpper() + u']';
        else
            pattern += c;
    }
    return pattern;
}

} // namespace

QString audioFileNameFilter()
{
    QStringList patterns;
    for (const QString& extension : { u"mp3"_s, u"wma"_s, u"ape"_s, u"flac"_s, u"wav"_s })
        patterns << caseFreePattern(extension);
    return u"(MP3, WMA, FLAC, APE, WAV)       FILE ("_s + patterns.join(u' ') + u')';
}
