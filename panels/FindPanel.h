// The Find panel, shared by every document window: a find text, a replace
// text, hex or string mode, wrap-around, and buttons that turn these into a
// command posted to the document window activated last. It never searches
// itself. Closing it only hides it.
#pragma once

#include "CommandPanel.h"

class FindPanel : public CommandPanel {
public:
    FindPanel();

    void MessageReceived(BMessage* message) override;

    void SetHexMode();
    void SetStringMode();
    void BackupStrings();
    void ActivateReplaceButtons(bool on);
    void SendFindMessage(const BMessage* request = nullptr);
    void SendReplaceMessage(const BMessage* request = nullptr);
    void SendReplaceFindMessage(const BMessage* request = nullptr);
    void SendReplaceAllMessage();
    static void CopyRoute(const BMessage* request, BMessage* command);
    static void AnswerRoute(const BMessage* request);

    bool IsStringMode() const { return stringMode; }

private:
    void RestrictTyping(bool hexOnly);
    const char* FieldText(const char* name) const;

    char savedFindText[256];  // texts of the mode not in force
    char savedReplaceText[256];
    bool stringMode;
};
