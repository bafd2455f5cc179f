/*
 * Routes message boxes to the installed handler, or to the shared one without caption.
 */
#include "dialbook/DialbookMessage.h"

#include "platform/SharedHandler.h"

namespace dialbook {

namespace {

vl::SharedHandler<CaptionedMessageHandler> g_handler;

}   // namespace

void SetCaptionedMessageHandler(CaptionedMessageHandler handler)
{
    g_handler.Set(std::move(handler));
}

int MessageBox(const QString& text, const QString& caption, UINT style)
{
    // A local copy is called, so replacing the handler meanwhile cannot destroy it.
    const CaptionedMessageHandler handler = g_handler.Get();
    return handler ? handler(text, caption, style) : ShowMessageBox(text, style);
}

}   // namespace dialbook
