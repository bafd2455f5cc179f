// Links the information-search window and the viewer whole into one program: each has a main
// frame of its own, and the link fails when a name is defined in both.
#include "dialbook/MainFrame.h"
#include "search/MainFrame.h"

#include <QByteArray>

int main()
{
    const QByteArray searchFrame = search::CMainFrame::staticMetaObject.className();
    return searchFrame == dialbook::CMainFrame::staticMetaObject.className() ? 1 : 0;
}
