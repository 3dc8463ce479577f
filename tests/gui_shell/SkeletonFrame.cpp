// The second yardstick of the start-up figures: the toolkit's widgets that the
// utility's first window shows (menu bar, status bar, the two tab sheets, the
// page list and the property grid with its description and buttons) and the
// two hidden boxes it makes, with the same texts and font, built straight
// with wxWidgets and nothing of the utility's own. What the utility takes
// beyond this is what its own code costs.

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/gdicmn.h>
#include <wx/listbook.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/propgrid/manager.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace {

wxString U(const char* text) { return wxString::FromUTF8(text); }

void SetFontDeep(wxWindow* w, const wxFont& font) {
    w->SetFont(font);
    for (wxWindow* child : w->GetChildren()) SetFontDeep(child, font);
}

wxPanel* Page(wxWindow* parent) {
    auto* page = new wxPanel(parent);
    page->SetSizer(new wxBoxSizer(wxVERTICAL));
    return page;
}

// The basic-settings page's list of pages.
wxListbook* SettingsSheet(wxWindow* parent, const wxFont& font) {
    auto* book = new wxListbook(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLB_LEFT);
    book->GetListView()->SetMinSize(wxSize(150, -1));
    const char* captions[] = {"本体設定", "ネットワーク設定",   "Web Viewer設定", "現在値送信設定",
                              "警報設定", "記録データ送信設定", "設定一覧"};
    for (const char* caption : captions) {
        wxPanel* page = Page(book);
        page->SetFont(font);
        page->SetMinSize(page->ConvertDialogToPixels(wxSize(451, 302)));
        book->AddPage(page, U(caption), book->GetPageCount() == 0);
    }
    // As tall as a page before the first layout (a list one row high would
    // scroll before the toolkit set it up).
    book->GetListView()->SetSize(wxSize(150, book->GetPage(0)->GetMinSize().y));
    return book;
}

// The first page's grid and buttons.
void FillFirstPage(wxWindow* first, const wxFont& font) {
    auto* grid = new wxPropertyGridManager(first, wxID_ANY, wxDefaultPosition, wxSize(400, 300),
                                           wxPG_DEFAULT_STYLE | wxPG_SPLITTER_AUTO_CENTER | wxBORDER_SIMPLE |
                                               wxPG_DESCRIPTION);
    grid->SetFont(font);
    grid->SetDescBoxHeight(5 * grid->GetGrid()->GetRowHeight(), false);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(first, wxID_ANY, U("ヘルプ")), 0, wxRIGHT, 4);
    buttons->Add(new wxButton(first, wxID_ANY, U("操作ガイド")), 0);
    buttons->AddStretchSpacer(1);
    buttons->Add(new wxButton(first, wxID_ANY, U("設定値の送信")), 0);
    first->GetSizer()->Add(grid, 1, wxEXPAND | wxTOP, 2);
    first->GetSizer()->Add(buttons, 0, wxEXPAND | wxALL, 6);
    SetFontDeep(first, font);
}

class SkeletonFrameApp : public wxApp {
public:
    bool OnInit() override {
        wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
        const int dpi = wxGetDisplayPPI().y > 0 ? wxGetDisplayPPI().y : 96;
        font.SetFractionalPointSize(font.GetFractionalPointSize() + 72.0 / dpi);

        auto* frame = new wxFrame(nullptr, wxID_ANY, U("Qubo 設定ユーティリティ"), wxDefaultPosition,
                                  wxSize(930, 700), wxDEFAULT_FRAME_STYLE & ~wxMAXIMIZE_BOX);
        auto* file = new wxMenu;
        file->Append(wxID_EXIT, U("アプリケーションの終了(&X)"));
        auto* ope = new wxMenu;
        for (const char* item : {"設定値の取得 (USB通信)(&V)", "ログの取得 (USB通信)(&L)",
                                 "アドレスリストの管理(&A)...", "アドレスリストの更新(&F)", "ブラウザ表示(&B)",
                                 "ネットワーク内のQuboシリーズ検索(&S)...", "工場出荷時の設定に戻す (USB通信)(&I)..."})
            ope->Append(wxID_ANY, U(item));
        auto* help = new wxMenu;
        for (const char* item : {"ヘルプ(&H)...", "操作ガイド(&O)...", "バージョン情報(&A)..."})
            help->Append(wxID_ANY, U(item));
        auto* bar = new wxMenuBar;
        bar->Append(file, U("ファイル(&F)"));
        bar->Append(ope, U("操作(&O)"));
        bar->Append(help, U("ヘルプ(&H)"));
        frame->SetMenuBar(bar);
        frame->CreateStatusBar(1);
        frame->SetStatusText(wxString(), 0);

        // The search box and the progress box, made hidden.
        auto* search = new wxDialog(nullptr, wxID_ANY, U("Quboシリーズのネットワーク内の検索"), wxDefaultPosition, wxDefaultSize,
                                    wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
        search->SetFont(font);
        auto* progress = new wxDialog(frame, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                      wxCAPTION | wxCLOSE_BOX);
        new wxStaticText(progress, wxID_ANY, wxString());
        new wxButton(progress, wxID_OK, U("閉じる"));
        SetFontDeep(progress, font);

        auto* view = new wxPanel(frame);
        auto* sheet = new wxNotebook(view, wxID_ANY);
        wxPanel* usb = Page(sheet);
        sheet->AddPage(usb, U("USBによる設定"), true);
        sheet->AddPage(Page(sheet), U("ネットワーク経由の設定"), false);
        auto* functions = new wxNotebook(usb, wxID_ANY);
        wxPanel* basic = Page(functions);
        wxListbook* pages = SettingsSheet(basic, font);
        basic->GetSizer()->Add(pages, 1, wxEXPAND | wxTOP, 5);
        functions->AddPage(basic, U("基本動作設定"), true);
        for (const char* caption : {"時刻設定", "記録設定", "送信テスト"})
            functions->AddPage(Page(functions), U(caption), false);
        usb->GetSizer()->Add(functions, 1, wxEXPAND | wxTOP, 5);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(sheet, 1, wxEXPAND | wxBOTTOM, 5);
        view->SetSizer(sizer);
        SetFontDeep(view, font);
        auto* top = new wxBoxSizer(wxVERTICAL);
        top->Add(view, 1, wxEXPAND);
        FillFirstPage(pages->GetPage(0), font);
        frame->SetSizerAndFit(top);
        frame->Show();
        return true;
    }
};

}  // namespace

wxIMPLEMENT_APP(SkeletonFrameApp);
