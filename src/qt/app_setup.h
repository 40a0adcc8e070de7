// Program-wide Qt settings shared by the program and the Qt-side tests.
#pragma once

class QApplication;

namespace k5 {

// Program title "KAVRO5" and the three Japanese font families mapped to the IPA fonts.
void SetUpApplication(QApplication& app);

// The Qt family names of the old fonts (UTF-8).
inline constexpr const char* kPGothic = "ＭＳ Ｐゴシック";
inline constexpr const char* kGothic = "ＭＳ ゴシック";
inline constexpr const char* kMincho = "ＭＳ 明朝";

}  // namespace k5
