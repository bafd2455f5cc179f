#pragma once
#include "core/Log.h"

#include <QString>
#include <functional>

// Message boxes of the viewer, which carry a caption of their own. The program installs the real
// box; without one the text goes to the shared message box handler (caption left out).
namespace dialbook {

using CaptionedMessageHandler = std::function<int(const QString& text, const QString& caption, UINT style)>;
void SetCaptionedMessageHandler(CaptionedMessageHandler handler);
int MessageBox(const QString& text, const QString& caption, UINT style = MB_OK);

}   // namespace dialbook
