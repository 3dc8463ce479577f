#pragma once
// The address-list management dialog and its address dialog: add, change,
// delete and reorder the LAN devices, and the option to be asked for the
// LAN password on every connection.

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include <cstdint>
#include <functional>
#include <string>

#include "core/lan/AddressListEdit.h"

// Address, port and password of one entry. The caller sets the members,
// runs it, and after OK reads them; it can be run again.
class CRegiListAdd : public wxDialog {
public:
    explicit CRegiListAdd(wxWindow* parent);
    ~CRegiListAdd() override;

    std::u16string m_strCaption;
    std::u16string m_strAddress;
    std::u16string m_strPortText;
    int32_t m_nPort = 0;
    std::u16string m_strPasswd;

    // Shows the members (an empty port text as the default port) and runs modal.
    int DoModal();
    // The members into the window.
    void InitFromMembers();
    // OK: the checks in order; a message keeps the dialog open (false).
    bool OnOK();

    wxTextCtrl* GetAddressEdit() const { return m_pAddress; }
    wxTextCtrl* GetPortEdit() const { return m_pPort; }
    wxTextCtrl* GetPasswdEdit() const { return m_pPasswd; }

private:
    wxTextCtrl* m_pAddress = nullptr;
    wxTextCtrl* m_pPort = nullptr;
    wxTextCtrl* m_pPasswd = nullptr;
};

class CRegiListCtrl;

class CRegiList : public wxDialog {
public:
    CRegiList(wxWindow* parent, std::u16string currentAddress, int32_t currentPort);
    ~CRegiList() override;

    // What OK needs of the caller: the LAN lists read the file again after a
    // save, and the help file at a context id.
    void SetRefreshAddressLists(std::function<void()> refresh) { m_refresh = std::move(refresh); }
    void SetShowHelp(std::function<void(uint32_t)> help) { m_help = std::move(help); }
    // For the GUI tests: runs the address dialog in place of its modal loop.
    using AddDialogRunner = std::function<int(CRegiListAdd&)>;
    void SetAddDialogRunner(AddDialogRunner runner) { m_runAdd = std::move(runner); }

    const CRegiListLogic& Logic() const { return m_logic; }
    wxListCtrl* GetList() const;
    // Where the list's rows are drawn and its mouse events arrive.
    wxWindow* GetRowsWindow() const;
    wxButton* GetChangeButton() const { return m_pChange; }
    wxButton* GetDeleteButton() const { return m_pDelete; }
    wxCheckBox* GetOptionBox() const { return m_pOption; }

    void OnAdd();
    void OnChange();
    void OnDelete();
    void OnOK();
    // Reordering: the drag begins on a row, the pointer moves, the button goes
    // up (coordinates of the rows' area, where HitTest works; outside it
    // nothing moves).
    void BeginDrag(int row);
    void DragTo(const wxPoint& listPoint);
    void Drop(const wxPoint& listPoint);
    bool IsDragging() const { return m_nDragging == 1; }

    std::u16string GetItemText(long item, long column) const;

private:
    int RunAdd(CRegiListAdd& dlg);
    void UpdateButtons();
    std::vector<int> SelectedRows() const;
    void SelectOnly(int row);
    void Redraw();

    CRegiListLogic m_logic;
    int32_t m_nDragging = 0;
    int m_nDragSource = -1;
    int m_nDragHover = -1;
    CRegiListCtrl* m_list = nullptr;
    wxButton* m_pChange = nullptr;
    wxButton* m_pDelete = nullptr;
    wxCheckBox* m_pOption = nullptr;
    std::function<void()> m_refresh;
    std::function<void(uint32_t)> m_help;
    AddDialogRunner m_runAdd;
};
