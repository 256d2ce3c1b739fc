// Readable failures for QCOMPARE on the effects' colours.
#pragma once

#include <QString>
#include <QtTest>

#include "effects/effect.h"

namespace hd::fx {
inline char *toString(const Rgb8 &c)
{
    return qstrdup(QString::asprintf("(%d,%d,%d)", c.r, c.g, c.b).toLatin1().constData());
}
}  // namespace hd::fx
