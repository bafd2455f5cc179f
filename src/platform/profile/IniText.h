#pragma once
#include "platform/WinTypes.h"
#include <QStringView>

namespace vl::ini {

// The leading optionally signed decimal number of a text, as the framework reads numbers:
// "3x" is 3, "-2" is 0xFFFFFFFE, a text without a leading number is 0 with `isNumber` false.
// Leading blanks are skipped; larger numbers wrap at 32 bits.
DWORD leadingDecimal(QStringView text, bool* isNumber = nullptr);

}   // namespace vl::ini
