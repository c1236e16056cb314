// Construction and layout of the document window.
#include "HEWindow.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include <Application.h>
#include <Entry.h>
#include <FilePanel.h>
#include <Font.h>
#include <MenuItem.h>
#include <Messenger.h>

#include "CommandCodes.h"
#include "DataPane.h"
#include "DocumentFile.h"
#include "DocumentOpen.h"
#include "FileWatch.h"
#include "Document.h"
#include "HEMenuBar.h"
#include "Journal.h"
#include "LongTask.h"
#include "OffsetPane.h"
#include "StatusPane.h"
#include "SyncScrollBar.h"
#include "TagPane.h"
#include "TextPane.h"

namespace {

// Files from this size on are read on the window's worker when opened.
constexpr off_t kReadOnWorker = off_t(16) << 20;

constexpr uint32 kWindowFlags = B_NOT_ZOOMABLE | B_NOT_H_RESIZABLE;

// Heights and widths of a view's bounds as whole pixels (right minus left).
int32 H(const BView* view) {
    BRect b = view->Bounds();
    return int32(std::ceil(b.bottom - b.top));
}

int32 W(const BView* view) {
    BRect b = view->Bounds();
    return int32(std::ceil(b.right - b.left));
}

}  // namespace

HEWindow::HEWindow(const entry_ref* ref, bool readOnWorker)
    : BWindow(BRect(0, 0, 100, 100), "", B_DOCUMENT_WINDOW, kWindowFlags, B_CURRENT_WORKSPACE) {
    metrics = Metrics{};
    std::snprintf(fileName, sizeof fileName, "%s", ref->name.c_str());
    BEntry entry(ref, false);
    BEntry parent;
    if (entry.GetParent(&parent) != B_OK || parent.GetRef(&directoryRef) != B_OK)
        directoryRef = entry_ref(ref->directory, "");

    // A large file that can be held: the window shows now, and its thread
    // reads the file on the worker (ReadOnWorker). What cannot be opened
    // at all is found here still, so it gets no window.
    struct stat st;
    if (readOnWorker && stat(ref->Path().c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= kReadOnWorker &&
        st.st_size <= DocumentFile::kMaxLength && access(ref->Path().c_str(), R_OK) == 0) {
        document = Document::InMemory(nullptr, 0).release();
        if (document == nullptr) {
            initStatus = B_NO_MEMORY;
            return;
        }
        untitled = false;
        Build();
        PostMessage(kReadDocument);
        return;
    }

    // Read whole, checked: a window opens only for a file it can hold. The
    // bytes go straight into the document's working block, so opening needs
    // the document and its snapshot and nothing beside them.
    std::unique_ptr<Store> store;
    initStatus = DocumentOpen::Open(*ref, &store, &onDisk);
    if (initStatus != B_OK) return;
    try {
        document = new Document(std::move(store));
    } catch (const std::bad_alloc&) {
        initStatus = B_NO_MEMORY;
        return;
    }
    untitled = false;
    StartJournal();
    Build();
    WatchFile();
}

HEWindow::HEWindow(int32 number)
    : BWindow(BRect(0, 0, 100, 100), "", B_DOCUMENT_WINDOW, kWindowFlags, B_CURRENT_WORKSPACE) {
    metrics = Metrics{};
    std::snprintf(fileName, sizeof fileName, "Untitled %d", int(number));
    document = Document::InMemory(nullptr, 0).release();
    if (document == nullptr) {
        initStatus = B_NO_MEMORY;
        return;
    }
    untitled = true;
    StartJournal();
    Build();
}

// The fonts and the document go only here, once the window's loop has ended:
// released any earlier, a last update pass could still draw with them.
HEWindow::~HEWindow() {
    fileWatch.reset();
    // The worker reads the document: it ends first.
    if (longTask != nullptr) {
        RemoveHandler(longTask.get());
        longTask.reset();
    }
    delete savePanel;
    delete metrics.hexFont;
    delete metrics.textFont;
    delete document;
}

void HEWindow::Build() {
    InitVariables();
    SetupViews();
    longTask = std::make_unique<LongTask>();
    AddHandler(longTask.get());
    longTask->SetStatusPane(statusPane);
    longTask->SetEndedHook([this] { WorkEnded(); });
    dataPane->SetLongTask(longTask.get());
    SetupHandlers();
    PositionPanes();
    Show();
}

void HEWindow::InitVariables() {
    metrics.hexFont = new BFont(be_fixed_font);
    metrics.hexFont->SetSpacing(B_FIXED_SPACING);
    metrics.textFont = new BFont(be_fixed_font);
    metrics.textFont->SetSpacing(B_CHAR_SPACING);
    SetFontHeight();
    spacing = 2;
    savePanel = new BFilePanel(B_SAVE_PANEL, nullptr, untitled ? nullptr : &directoryRef, 0, false, nullptr, nullptr,
                               false, true);
    savePanel->SetSaveText(fileName);
    savePanel->SetTarget(BMessenger(this, this));
}

// Each sum is truncated before the two fonts are compared.
void HEWindow::SetFontHeight() {
    font_height h, t;
    metrics.hexFont->GetHeight(&h);
    metrics.textFont->GetHeight(&t);
    int32 hexLine = int32(h.ascent + h.descent + h.leading);
    int32 textLine = int32(t.ascent + t.descent + t.leading);
    metrics.lineHeight = hexLine > textLine ? hexLine : textLine;
    metrics.ascent = int32(h.ascent > t.ascent ? h.ascent : t.ascent);
    metrics.descent = int32(h.descent > t.descent ? h.descent : t.descent);
}

void HEWindow::SetupViews() {
    int32 lineHeight = metrics.lineHeight;
    int32 paneHeight = 16 * lineHeight - 1;  // the columns show 16 lines

    menuBar = new HEMenuBar();
    AddChild(menuBar);
    int32 menuBarHeight = H(menuBar) + 1;

    offsetPane = new OffsetPane(document, &metrics, paneHeight);
    dataPane = new DataPane(document, &metrics, paneHeight, spacing);
    textPane = new TextPane(document, &metrics, paneHeight);
    scrollBar = new SyncScrollBar(paneHeight + 1, offsetPane, dataPane, textPane);
    tagPane = new TagPane(&metrics);
    int32 tagHeight = H(tagPane) + 1;
    statusPane = new StatusPane();

    // The width is provisional; PositionPanes sets the real one.
    ResizeTo(100, 16 * lineHeight + menuBarHeight + tagHeight + 14);
    MoveTo(100, 100);
    SetTitle(TitleFor(fileName).c_str());

    AddChild(offsetPane);
    AddChild(dataPane);
    AddChild(textPane);
    AddChild(scrollBar);
    AddChild(tagPane);
    AddChild(statusPane);

    dataPane->SetCompanions(offsetPane, textPane, statusPane, scrollBar);
    dataPane->SetScrollBarParam();
    dataPane->SetMenuBar(menuBar);

    scroll_bar_info info;
    if (get_scroll_bar_info(&info) != B_OK) info.min_knob_size = 15;
    float minWidth, maxWidth, minHeight, maxHeight;
    GetSizeLimits(&minWidth, &maxWidth, &minHeight, &maxHeight);
    SetSizeLimits(minWidth, maxWidth, 42 + menuBarHeight + tagHeight + 2 * info.min_knob_size, maxHeight);

    dataPane->SetModified(false);
}

// Places the header strip, the three columns, the scroll bar and the status
// line side by side and fits the window's width to them. A view at x with
// width w covers x to x + w, so the next one starts at x + w + 1.
void HEWindow::PositionPanes() {
    int32 windowHeight = int32(std::ceil(Frame().bottom - Frame().top));
    int32 menuBarHeight = H(menuBar) + 1;

    tagPane->Refresh(W(offsetPane) + 1, W(dataPane) + 1, W(textPane) + 1, spacing);
    int32 tagHeight = H(tagPane) + 1;
    tagPane->MoveTo(0, menuBarHeight);

    int32 columnTop = menuBarHeight + tagHeight;
    offsetPane->MoveTo(0, columnTop);
    dataPane->MoveTo(W(offsetPane) + 1, columnTop);
    textPane->MoveTo(W(offsetPane) + W(dataPane) + 2, columnTop);

    int32 barX = W(offsetPane) + W(dataPane) + W(textPane) + 3;
    // Its last two rows lie below the window's bottom edge.
    statusPane->ResizeTo(barX + 1, 15);
    statusPane->MoveTo(0, windowHeight - 13);
    scrollBar->MoveTo(barX, columnTop - 1);
    // The right edge falls one column inside the scroll bar's.
    ResizeTo(barX + W(scrollBar) - 1, windowHeight);

    offsetPane->Invalidate();
    dataPane->Invalidate();
    textPane->Invalidate();
    tagPane->Invalidate();
    statusPane->Invalidate();
}

void HEWindow::SetupHandlers() {
    for (uint32 code : {uint32(kNewDocument), uint32(kOpenFile), uint32(B_ABOUT_REQUESTED)}) {
        if (BMenuItem* item = menuBar->FindItem(code)) item->SetTarget(be_app);
    }
    // "Close" has the same code, so Quit is found by its label.
    if (BMenuItem* quit = menuBar->FindItem("Quit")) quit->SetTarget(be_app);
    if (BMenu* edit = menuBar->SubmenuAt(1)) edit->SetTargetForItems(dataPane);
    if (BMenu* find = menuBar->SubmenuAt(2)) find->SetTargetForItems(be_app);
    // These three come back from the Find panel; the window sends them on
    // itself, so that its input waits for the answer.
    for (uint32 code : {uint32(kFindNext), uint32(kReplace), uint32(kReplaceFind)}) {
        if (BMenuItem* item = menuBar->FindItem(code)) item->SetTarget(this);
    }

    struct {
        uint32 key;
        uint32 modifiers;
        uint32 code;
    } shortcuts[] = {
        {B_UP_ARROW, 0, kGotoTop},
        {B_DOWN_ARROW, 0, kGotoBottom},
        {B_UP_ARROW, B_SHIFT_KEY, kSelectToTop},
        {B_DOWN_ARROW, B_SHIFT_KEY, kSelectToBottom},
    };
    for (const auto& s : shortcuts) {
        BMessage message(s.code);
        AddShortcut(s.key, s.modifiers, &message, dataPane);
    }
}

void HEWindow::ChangeTextFont(int32 familyIndex) {
    font_family family;
    if (get_font_family(familyIndex, &family) != B_OK) return;
    metrics.textFont->SetFamilyAndStyle(family, nullptr);
    textPane->UpdateFont();
    SetFontHeight();
    PositionPanes();
    dataPane->FullUpdate();
}

void HEWindow::UpdateAllPanes(BPoint where) { dataPane->UpdateAllPanes(where); }
