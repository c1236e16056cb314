#include "FindPanel.h"

#include <cstring>

#include <Application.h>
#include <Button.h>
#include <CheckBox.h>
#include <TextControl.h>
#include <TextView.h>

#include "CommandCodes.h"
#include "FindPanelView.h"

FindPanel::FindPanel() : CommandPanel(BRect(250, 100, 620, 240), "Find"), stringMode(false) {
    // The view must be attached before the calls below, which look controls up by name, and both
    // saved buffers must be terminated before SetHexMode swaps them into the fields.
    AddChild(new FindPanelView(Bounds()));
    savedFindText[0] = 0;
    savedReplaceText[0] = 0;
    SetHexMode();
    ActivateReplaceButtons(false);
}

void FindPanel::MessageReceived(BMessage* message) {
    switch (message->what) {
    // Choosing the mode already in force changes nothing: running the exchange
    // again would show the other mode's texts in this mode.
    case kPanelHexMode:
        if (stringMode) SetHexMode();
        break;
    case kPanelStringMode:
        if (!stringMode) SetStringMode();
        break;
    case kPanelFind:
    case kPanelFindAlt:
        SendFindMessage(message);
        AnswerRoute(message);
        break;
    case kPanelReplace:
        SendReplaceMessage(message);
        AnswerRoute(message);
        break;
    case kPanelReplaceFind:
        SendReplaceFindMessage(message);
        AnswerRoute(message);
        break;
    case kPanelReplaceAll:
        SendReplaceAllMessage();
        break;
    case kEnableReplace:
        ActivateReplaceButtons(true);
        break;
    case kDisableReplace:
        ActivateReplaceButtons(false);
        break;
    default:
        BWindow::MessageReceived(message);
        break;
    }
}

void FindPanel::SetHexMode() {
    // The exchange is blind to the mode and a second call would undo the first, so it must run
    // exactly once per change.
    BackupStrings();
    RestrictTyping(true);
    stringMode = false;
}

void FindPanel::SetStringMode() {
    BackupStrings();
    RestrictTyping(false);
    stringMode = true;
}

// Each mode keeps its own pair of texts: the fields' texts go into the saved
// buffers and the saved ones into the fields.
void FindPanel::BackupStrings() {
    struct {
        const char* field;
        char* saved;
    } pairs[] = {
        {"findtext", savedFindText},
        {"replacetext", savedReplaceText},
    };
    for (const auto& pair : pairs) {
        auto* control = dynamic_cast<BTextControl*>(FindView(pair.field));
        if (control == nullptr) continue;
        BTextView* view = control->TextView();
        // Holds the field's text while SetText overwrites it: with "4A" in the field and "cat"
        // saved, the field ends with "cat" and the buffer with "4A". The last byte is left for the
        // terminator.
        char current[256];
        view->GetText(0, 255, current);
        view->SetText(pair.saved);
        std::memcpy(pair.saved, current, sizeof current);
    }
}

// Governs typing only; text put in by the exchange is not filtered.
void FindPanel::RestrictTyping(bool hexOnly) {
    static const char hexChars[] = "0123456789ABCDEFabcdef ";
    for (const char* name : {"findtext", "replacetext"}) {
        auto* control = dynamic_cast<BTextControl*>(FindView(name));
        if (control == nullptr) continue;
        BTextView* view = control->TextView();
        for (uint32 c = 1; c <= 255; c++) {
            if (hexOnly)
                view->DisallowChar(c);
            else
                view->AllowChar(c);
        }
        // With everything disallowed, only the digits and the space are let back in, so "a" can be
        // typed and "g" cannot.
        if (hexOnly) {
            for (const char* p = hexChars; *p != 0; p++)
                view->AllowChar(uint8(*p));
        }
    }
}

void FindPanel::ActivateReplaceButtons(bool on) {
    for (const char* name : {"replaceB", "repfindB"}) {
        if (auto* button = dynamic_cast<BButton*>(FindView(name))) button->SetEnabled(on);
    }
}

// The pointer belongs to the control and holds only until its text changes; callers copy it into a
// message at once.
const char* FindPanel::FieldText(const char* name) const {
    auto* control = dynamic_cast<BTextControl*>(FindView(name));
    return control != nullptr ? control->Text() : "";
}

void FindPanel::SendFindMessage(const BMessage* request) {
    const char* find = FieldText("findtext");
    if (find[0] == 0) return;
    auto* wrap = dynamic_cast<BCheckBox*>(FindView("wrapcheck"));
    BMessage command(kCmdFind);
    command.AddString("find", find);
    command.AddBool("stringmode", stringMode);
    command.AddBool("wrap", wrap != nullptr && wrap->Value() != 0);
    CopyRoute(request, &command);
    PostToTarget(&command);
}

void FindPanel::SendReplaceMessage(const BMessage* request) {
    BMessage command(kCmdReplace);
    command.AddString("replace", FieldText("replacetext"));
    command.AddBool("stringmode", stringMode);
    CopyRoute(request, &command);
    PostToTarget(&command);
}

void FindPanel::SendReplaceFindMessage(const BMessage* request) {
    auto* wrap = dynamic_cast<BCheckBox*>(FindView("wrapcheck"));
    BMessage command(kCmdReplaceFind);
    command.AddString("find", FieldText("findtext"));
    command.AddBool("stringmode", stringMode);
    command.AddBool("wrap", wrap != nullptr && wrap->Value() != 0);
    command.AddString("replace", FieldText("replacetext"));
    CopyRoute(request, &command);
    PostToTarget(&command);
}

// A window's own Find Next, Replace or Replace & Find names its route; the
// command carries it, so the window knows its answer.
void FindPanel::CopyRoute(const BMessage* request, BMessage* command) {
    int32 route = 0;
    if (request != nullptr && request->FindInt32("route", &route) == B_OK) command->AddInt32("route", route);
}

// After the command (or instead of it, with nothing to find): the asking
// window stops waiting, whichever window the command went to. It comes
// through the application, which alone can reach the asker safely; a command
// for that window was posted first and so arrives first.
void FindPanel::AnswerRoute(const BMessage* request) {
    void* who = nullptr;
    int32 route = 0;
    if (request->FindPointer("who", &who) != B_OK || request->FindInt32("route", &route) != B_OK) return;
    BMessage done(kRouteDone);
    done.AddPointer("who", who);
    done.AddInt32("route", route);
    be_app_messenger.SendMessage(&done);
}

// Replace All never wraps, so its command has no "wrap" field.
void FindPanel::SendReplaceAllMessage() {
    BMessage command(kCmdReplaceAll);
    command.AddString("find", FieldText("findtext"));
    command.AddBool("stringmode", stringMode);
    command.AddString("replace", FieldText("replacetext"));
    PostToTarget(&command);
}
