// A label and a field showing a pop-up menu's marked item; clicking the field
// opens the menu.
#pragma once

#include <string>

#include <View.h>

class BMenu;

class BMenuField : public BView {
public:
    // Takes ownership of menu.
    BMenuField(BRect frame, const char* name, const char* label, BMenu* menu,
               uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP, uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
    ~BMenuField() override;

    BMenu* Menu() const;
    const char* Label() const;
    void SetLabel(const char* label);
    void SetDivider(float xCoordinate);
    float Divider() const;
    void SetEnabled(bool enabled);
    bool IsEnabled() const;

    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;
    void KeyDown(const char* bytes, int32 numBytes) override;
    void AttachedToWindow() override;

private:
    BRect FieldRect() const;        // the box that shows the marked item
    const char* FieldText() const;  // the marked item's label, else the menu's name
    void Open(bool byMouse);

    BMenu* menu;  // owned
    std::string label;
    float divider;
    bool enabled = true;
};
