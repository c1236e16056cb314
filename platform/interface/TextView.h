// Editable text. Used single-line inside BTextControl: caret, mouse and Shift
// selection, Home/End, Backspace/Delete, cut/copy/paste through be_clipboard.
// Offsets and lengths are in bytes of UTF-8.
#pragma once

#include <bitset>
#include <string>
#include <vector>

#include <View.h>

class BClipboard;

class BTextView : public BView {
public:
    BTextView(BRect frame, const char* name, BRect textRect, uint32 resizingMode, uint32 flags);
    ~BTextView() override;

    void SetText(const char* text);  // not filtered by the allowed characters
    void SetText(const char* text, int32 length);
    const char* Text() const;
    int32 TextLength() const;
    // Copies at most length bytes from offset and a terminating zero into buffer
    // (which holds length + 1 bytes).
    void GetText(int32 offset, int32 length, char* buffer) const;
    void Insert(const char* text);
    void Delete(int32 startOffset, int32 endOffset);
    void Select(int32 startOffset, int32 endOffset);
    void SelectAll();
    void GetSelection(int32* start, int32* end) const;

    // Typing restrictions (typing only; SetText and paste are not filtered
    // except by the byte limit).
    void AllowChar(uint32 c);
    void DisallowChar(uint32 c);
    void SetMaxBytes(int32 max);
    int32 MaxBytes() const;
    void MakeEditable(bool editable = true);
    bool IsEditable() const;
    void SetWordWrap(bool wrap);
    // Where the line of text lies, in the view's coordinates.
    void SetTextRect(BRect rect);
    BRect TextRect() const;

    void Cut(BClipboard* clipboard);
    void Copy(BClipboard* clipboard) const;
    void Paste(BClipboard* clipboard);

    void SetFont(const BFont* font, uint32 mask = B_FONT_ALL) override;
    void SetFontAndColor(const BFont* font, uint32 mask = B_FONT_ALL, const rgb_color* color = nullptr);

    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;
    void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
    void MouseUp(BPoint where) override;
    void FrameResized(float newWidth, float newHeight) override;
    void KeyDown(const char* bytes, int32 numBytes) override;
    void MakeFocus(bool focus = true) override;
    void Pulse() override;
    void MessageReceived(BMessage* message) override;
    void WindowActivated(bool active) override;

    // Called after every change of the text (BTextControl uses it).
    virtual void TextChanged();

private:
    void ReplaceSelection(const std::string& piece);
    bool AcceptsTyped(const char* character, int32 length) const;
    void TypeText(const char* bytes, int32 numBytes);
    int32 CaretOffset() const;  // the end of the selection that moves
    void SetSelection(int32 anchor, int32 caret);
    void MoveCaret(int32 caret, bool extend);
    void Changed();  // after every change of the text
    uint32 CurrentModifiers() const;
    int32 OffsetAt(BPoint where) const;
    BRect CaretRect() const;
    float LineHeight() const;
    void ScrollToCaret();

    std::string text;
    int32 selStart = 0, selEnd = 0;
    int32 anchor = 0;  // the end of the selection that stays put
    int32 maxBytes = INT32_MAX;
    std::bitset<256> disallowed;         // character codes below 256 refused when typed
    std::vector<uint32> disallowedWide;  // and those above
    bool editable = true;
    bool wordWrap = false;
    bool caretOn = false;
    bool tracking = false;  // a mouse selection is being dragged
    float scrollX = 0;      // how far the line is scrolled to the left
    BRect textRect;
    rgb_color textColor{0, 0, 0, 255};
};
