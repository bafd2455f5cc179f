#pragma once
// Dial requests between programs: the main window's receiving side (the viewer asks it to dial)
// and the main program's request to the internet-phone program.
#include "core/DialRequest.h"
#include "platform/WinTypes.h"

#include <QByteArray>
#include <QString>

class CDialNumberCombo;
class CPrefixCombo;
class IMainWindow;
namespace vl::ipc {
class IpcWindow;
}

// The title of the internet-phone program's window.
QString WebtelWindowTitle();

// Whether a dial goes to the internet-phone program: Korean language, the internet-phone key
// setting on and the telephone in its internet-phone mode (status letter I).
bool IsWebtelDialMode();

// Hands `number` (cut to 29 characters) to the window "Velmora Webtel". True when the window was
// found and took it; a missing window drops the request without a message.
bool SendWebtelDialRequest(const QString& number);

// What a received dial request does in the main window. UI thread.
class IDialRequestTarget {
public:
    virtual ~IDialRequestTarget() = default;
    virtual void ShowPrefix(const QString& prefix) = 0;   // the prefix box's text
    virtual void ShowNumber(const QString& number) = 0;   // the number box's text
    // Records the number among the recent numbers; FALSE when it is refused.
    virtual BOOL AddNumber(const QString& number) = 0;
    // Posts the dial command (314), which dials the number box.
    virtual void PostDialCommand() = 0;
};

// The main window's prefix box, number box and command queue as the target.
class CDialBoxesTarget : public IDialRequestTarget {
public:
    CDialBoxesTarget(CPrefixCombo& prefixBox, CDialNumberCombo& numberBox, IMainWindow& window)
        : m_prefixBox(prefixBox), m_numberBox(numberBox), m_window(window)
    {
    }
    void ShowPrefix(const QString& prefix) override;
    void ShowNumber(const QString& number) override;
    BOOL AddNumber(const QString& number) override;
    void PostDialCommand() override;

private:
    CPrefixCombo& m_prefixBox;
    CDialNumberCombo& m_numberBox;
    IMainWindow& m_window;
};

// Takes the dial requests that reach the main window's endpoint ("Velmora Desk."): installs
// itself as the endpoint's copy-data handler and removes itself on destruction. Both objects
// must outlive it. Peers of another user never get through the endpoint.
class CDialRequestReceiver {
public:
    CDialRequestReceiver(vl::ipc::IpcWindow& endpoint, IDialRequestTarget& target);
    ~CDialRequestReceiver();
    CDialRequestReceiver(const CDialRequestReceiver&) = delete;
    CDialRequestReceiver& operator=(const CDialRequestReceiver&) = delete;

    // One copy-data message; its result is the reply (0, as the default handling gives).
    LRESULT OnCopyData(ULONG_PTR dwData, const QByteArray& data);

private:
    vl::ipc::IpcWindow& m_endpoint;
    IDialRequestTarget& m_target;
};
