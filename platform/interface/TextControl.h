// A label and a single-line text field side by side; the divider is where the
// field starts. The field is a BTextView child reached with TextView().
#pragma once

#include <Control.h>

class BTextView;

class BTextControl : public BControl {
public:
    BTextControl(BRect frame, const char* name, const char* label, const char* initialText, BMessage* message,
                 uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP, uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
    ~BTextControl() override;

    void SetText(const char* text);
    const char* Text() const;
    BTextView* TextView() const;
    void SetDivider(float xCoordinate);
    float Divider() const;
    void SetFont(const BFont* font, uint32 mask = B_FONT_ALL) override;
    void SetEnabled(bool enabled) override;
    // Sent (a copy, with "when" and "source") after each change of the text
    // by the user or by SetText. The control owns it.
    void SetModificationMessage(BMessage* message);
    BMessage* ModificationMessage() const;
    void FieldChanged();  // the field reports a change of its text

    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;
    void MakeFocus(bool focus = true) override;
    void AttachedToWindow() override;
    void FrameResized(float newWidth, float newHeight) override;

private:
    BRect FieldFrame() const;  // the sunken box around the field, own coordinates
    void LayoutField();

    BTextView* textView;  // child, owned by the view tree
    float divider;
    BMessage* modificationMessage = nullptr;  // owned
    uint32 fieldNavigable = 0;                // the field's B_NAVIGABLE, kept while disabled
};
