#pragma once
#include "platform/WinTypes.h"

#include <QString>
#include <QStringList>
#include <functional>

class CBackMainWnd;

// What the address book and its editor take from the main window: the outside-line prefixes,
// the prefix shown there, the dial-number box and the caller pop-up flag.
class IAddressBookHost {
public:
    virtual ~IAddressBookHost() = default;
    // The registered prefixes with the empty one first.
    virtual QStringList Prefixes() const = 0;
    virtual QString CurrentPrefix() const = 0;
    // Records a dialled number in the main window's recent numbers.
    virtual void AddDialNumber(const QString& number) = 0;
    virtual void ClearPopupPending() = 0;
};

// The host over the program's main window.
class CMainWndAddressBookHost : public IAddressBookHost {
public:
    explicit CMainWndAddressBookHost(CBackMainWnd& wnd) : m_wnd(wnd) {}
    QStringList Prefixes() const override;
    QString CurrentPrefix() const override;
    void AddDialNumber(const QString& number) override;
    void ClearPopupPending() override;

private:
    CBackMainWnd& m_wnd;
};

// wParam of the address-book change notice: 3 a customer, 4 a group.
constexpr WPARAM kAddrBookCustomerChanged = 3;
constexpr WPARAM kAddrBookGroupChanged = 4;

// The information-search frame installs the receiver of the change notice while it is open;
// without a receiver or without an open frame the notice goes nowhere.
using AddrBookChangedHandler = std::function<void(WPARAM wParam, LPARAM lParam)>;
void SetAddrBookChangedHandler(AddrBookChangedHandler handler);
void NotifyAddrBookChanged(WPARAM wParam);

// Starts the outside import program from the program folder with `argument`; a start failure
// shows message IDS_ADDRIMPORT_FAILED. True when it started.
bool StartAddressImport(const QString& argument);
