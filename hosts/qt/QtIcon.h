// An icon resource as a Qt icon.
#pragma once

#include <QIcon>

#include "platform/drawing/Icon.h"

QIcon ToQIcon(HICON icon);
