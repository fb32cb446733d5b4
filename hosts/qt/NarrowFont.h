// One-line text boxes are narrow for what they show (the status boxes are 24 to 35 dialog
// units wide for numbers of up to nine digits; the sensor list's field fits "SENSOR T" with no
// pixel to spare): they get the dialog's font drawn three quarters as wide, the same height,
// so that the widest value each box shows fits whole (the 6-pixel letters become 4.5).
#pragma once

#include <QFont>

// `font` drawn three quarters as wide, as high as before.
QFont NarrowFont(QFont font);
