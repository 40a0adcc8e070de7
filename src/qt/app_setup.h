// Program-wide Qt settings shared by the program and the Qt-side tests.
#pragma once

#include "core/main_form.h"  // the old fonts' family names

class QApplication;

namespace k5 {

// Program title "KAVRO5" and the three Japanese font families mapped to the IPA fonts.
void SetUpApplication(QApplication& app);

}  // namespace k5
