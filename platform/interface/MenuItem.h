// One entry of a menu: a label, a message invoked at its target, a Command-key
// shortcut, enabled and marked states; or a submenu.
#pragma once

#include <string>

#include <Badge.h>
#include <Invocation.h>
#include <Message.h>
#include <Messenger.h>
#include <Rect.h>

class BMenu;

class BMenuItem {
public:
    // The item owns message.
    BMenuItem(const char* label, BMessage* message, char shortcut = 0, uint32 modifiers = 0);
    // The item owns the submenu; its label is the submenu's name.
    explicit BMenuItem(BMenu* submenu, BMessage* message = nullptr);
    virtual ~BMenuItem();

    const char* Label() const;
    virtual void SetLabel(const char* label);
    virtual void SetEnabled(bool enabled);
    bool IsEnabled() const;
    virtual void SetMarked(bool marked);
    bool IsMarked() const;
    void SetShortcut(char shortcut, uint32 modifiers);
    char Shortcut(uint32* modifiers = nullptr) const;
    // The shortcut as shown beside the label: "Ctrl+S", "Ctrl+Shift+S"; empty without one.
    std::string ShortcutText() const;

    BMessage* Message() const;
    uint32 Command() const;              // the message's code, 0 without one
    void SetMessage(BMessage* message);  // takes ownership
    status_t SetTarget(const BHandler* handler, const BLooper* looper = nullptr);
    status_t SetTarget(const BMessenger& messenger);
    BMessenger Messenger() const;
    // Sends a copy of the message to the target (the menu's window when unset).
    // Radio menus mark the item first. Returns B_OK when sent.
    virtual status_t Invoke(BMessage* message = nullptr);

    BMenu* Submenu() const;
    BMenu* Menu() const;  // the menu holding this item
    BRect Frame() const;
    bool IsSeparator() const;

    // The menu keeps its items' place in it: the menu holding the item, the
    // item's frame, radio mode's unmarking (no notice back to the menu), and
    // a submenu handed back when the menu refuses the item.
    void SetMenu(Badge<BMenu>, BMenu* holder) { menu = holder; }
    void SetFrame(Badge<BMenu>, BRect itemFrame) { frame = itemFrame; }
    void Unmark(Badge<BMenu>) { marked = false; }
    void ReleaseSubmenu(Badge<BMenu>) { submenu = nullptr; }

protected:
    explicit BMenuItem(bool separator);

private:
    std::string label;
    Invocation invocation;
    BMenu* submenu = nullptr;  // owned
    BMenu* menu = nullptr;     // not owned: the menu this item is in
    char shortcut = 0;
    uint32 modifiers = 0;
    bool enabled = true;
    bool marked = false;
    bool separator = false;
    BRect frame;  // in the menu's coordinates, set by its layout
};

class BSeparatorItem : public BMenuItem {
public:
    BSeparatorItem();
    ~BSeparatorItem() override;
};
