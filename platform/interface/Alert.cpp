#include <Alert.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstring>
#include <vector>

#include <AppDefs.h>
#include <Backend.h>
#include <Button.h>
#include <Looper.h>
#include <LooperRegistry.h>
#include <Messenger.h>
#include <Utf8.h>
#include <View.h>

#include "ControlLook.h"
#include "WindowImpl.h"

namespace {

enum : uint32 { kButtonPressed = '_ALB' };  // "be:index": which button

// Layout, in pixels.
constexpr float kMargin = 10;
constexpr float kIconSize = 32;
constexpr float kTextLeftWithIcon = 56;
constexpr float kTextWidth = 264;
constexpr float kButtonGap = 8;
constexpr float kUsualButtonWidth = 75;

// The window an alert belongs to: the calling window, or else the shown
// window the calling thread holds locked (the application asking a document
// before quitting); null for none.
BWindow* owner_for_alert(BAlert* alert) {
    if (auto* caller = dynamic_cast<BWindow*>(looper_for_thread())) return caller;
    BWindow* owner = nullptr;
    platform::for_each_window([&](BWindow* window, WindowImpl* impl) {
        if (owner != nullptr || window == alert || impl->role == platform::WindowRole::Menu) return;
        if (window->IsLocked() && !window->IsHidden()) owner = window;
    });
    return owner;
}

// A word of punctuation alone ("?" after a space, as in French spacing)
// stays with the word before it: a line never starts with it.
bool is_punctuation(const std::string& word) {
    if (word.empty()) return false;
    for (char c : word)
        if (!std::ispunct(static_cast<unsigned char>(c))) return false;
    return true;
}

// The paragraph's words, a punctuation word joined to the one before.
std::vector<std::string> unbreakable_words(const std::string& paragraph) {
    std::vector<std::string> words;
    size_t at = 0;
    while (at < paragraph.size()) {
        size_t end = paragraph.find(' ', at);
        if (end == std::string::npos) end = paragraph.size();
        std::string word = paragraph.substr(at, end - at);
        if (is_punctuation(word) && !words.empty())
            words.back() += " " + word;
        else
            words.push_back(word);
        at = end + 1;
    }
    return words;
}

// Splits text into lines no wider than width: at its line breaks, then at
// spaces; a word wider than a line is cut between characters.
std::vector<std::string> wrap_text(const BView* view, const std::string& text, float width) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line;
        for (std::string& word : unbreakable_words(text.substr(start, end - start))) {
            std::string candidate = line.empty() ? word : line + " " + word;
            if (view->StringWidth(candidate.c_str()) <= width || line.empty()) {
                if (view->StringWidth(candidate.c_str()) > width) {
                    // A single word too wide for a line: cut it at character boundaries.
                    std::string piece;
                    for (size_t i = 0; i < word.size();) {
                        const size_t n = size_t(platform::utf8_decode(word.data() + i, word.size() - i).length);
                        if (!piece.empty() && view->StringWidth((piece + word.substr(i, n)).c_str()) > width) {
                            lines.push_back(piece);
                            piece.clear();
                        }
                        piece += word.substr(i, n);
                        i += n;
                    }
                    candidate = piece;
                }
                line = candidate;
            } else {
                lines.push_back(line);
                line = word;
            }
        }
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// The alert's content: the icon strip, the icon and the text.
class AlertView : public BView {
public:
    AlertView(BRect frame, alert_type newType, std::vector<std::string> newLines)
        : BView(frame, "_alert_", B_FOLLOW_ALL_SIDES, B_WILL_DRAW), type(newType), lines(std::move(newLines)) {
        SetViewColor(look::kPanel);
    }

    void Draw(BRect /*updateRect*/) override {
        const rgb_color saved = HighColor();
        font_height fh;
        GetFontHeight(&fh);
        const float lineHeight = std::ceil(fh.ascent) + std::ceil(fh.descent) + std::ceil(fh.leading);
        const bool icon = type != B_EMPTY_ALERT;
        if (icon) {
            SetHighColor(look::tint(look::kPanel, 0.88f));
            FillRect(BRect(0, 0, kMargin + kIconSize / 2 + 4, Bounds().bottom));
            DrawIcon(BRect(kMargin, kMargin + 2, kMargin + kIconSize - 1, kMargin + 2 + kIconSize - 1));
        }
        SetHighColor(look::kText);
        float y = kMargin + std::ceil(fh.ascent);
        for (const std::string& line : lines) {
            DrawString(line.c_str(), BPoint(icon ? kTextLeftWithIcon : kMargin, y));
            y += lineHeight;
        }
        SetHighColor(saved);
    }

private:
    void DrawIcon(BRect r) {
        const float cx = std::floor((r.left + r.right) / 2);
        if (type == B_WARNING_ALERT) {
            // A yellow triangle with an exclamation mark.
            SetHighColor(rgb_color{250, 200, 0, 255});
            for (float y = r.top; y <= r.bottom; ++y) {
                const float half = std::floor((y - r.top) / 2);
                StrokeLine(BPoint(cx - half, y), BPoint(cx + half, y));
            }
            SetHighColor(look::kText);
            FillRect(BRect(cx - 1, r.top + 10, cx + 1, r.bottom - 9));
            FillRect(BRect(cx - 1, r.bottom - 5, cx + 1, r.bottom - 3));
            return;
        }
        // A disc: blue with "i" for information and ideas, red with "!" to stop.
        const bool stop = type == B_STOP_ALERT;
        SetHighColor(stop ? rgb_color{210, 40, 40, 255} : rgb_color{40, 90, 200, 255});
        FillEllipse(r);
        SetHighColor(look::kLight);
        if (stop) {
            FillRect(BRect(cx - 1, r.top + 6, cx + 1, r.bottom - 12));
            FillRect(BRect(cx - 1, r.bottom - 8, cx + 1, r.bottom - 6));
        } else {
            FillRect(BRect(cx - 1, r.top + 6, cx + 1, r.top + 8));
            FillRect(BRect(cx - 1, r.top + 12, cx + 1, r.bottom - 6));
        }
    }

    alert_type type;
    std::vector<std::string> lines;
};

}  // namespace

// The answer outlives the alert: the window deletes itself when a button is
// pressed, while Go() may still be waking up to read it.
struct AlertAnswer {
    platform::IdleSignal signal;
    std::atomic<int32> index{-1};
    std::atomic<bool> given{false};
    BMessenger owner;  // the window the alert is over, told of the answer
};

struct BAlert::AlertImpl {
    std::string text;
    std::vector<std::string> lines;  // the text as laid out
    alert_type type = B_INFO_ALERT;
    std::vector<BButton*> buttons;  // children of the content view
    std::vector<char> shortcuts;    // per button; 0 for none
    std::shared_ptr<AlertAnswer> answer = std::make_shared<AlertAnswer>();
    bool answered = false;
    int32 cancelIndex = -1;  // the button labelled "Cancel", pressed by Escape

    void Answer(int32 index) {
        if (answered) return;
        answered = true;
        answer->index = index;
        answer->given = true;
        answer->signal.Signal();
        // Wakes the owner's wait; it counts as busy from this moment on.
        answer->owner.SendMessage(TW_MODAL_ANSWERED);
    }
};

BAlert::BAlert(const char* title, const char* text, const char* button0, const char* button1, const char* button2,
               button_width widthStyle, alert_type type)
    : BWindow(BRect(0, 0, 100, 100), title ? title : "", B_MODAL_WINDOW,
              B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE),
      alertImpl(std::make_unique<AlertImpl>()) {
    {
        std::lock_guard<std::mutex> g(Impl()->attributesMutex);
        Impl()->role = platform::WindowRole::Alert;
    }
    alertImpl->text = text ? text : "";
    alertImpl->type = type;

    std::vector<const char*> labels;
    for (const char* label : {button0, button1, button2})
        if (label) labels.push_back(label);
    if (labels.empty()) labels.push_back("OK");

    // Measure with a view of the alert's font before laying anything out.
    BView measure(BRect(0, 0, 1, 1), nullptr, B_FOLLOW_NONE, 0);
    measure.SetFont(be_plain_font);
    font_height fh;
    measure.GetFontHeight(&fh);
    const float lineHeight = std::ceil(fh.ascent) + std::ceil(fh.descent) + std::ceil(fh.leading);

    std::vector<float> widths;
    float widest = 0;
    for (const char* label : labels) {
        const float w = std::ceil(measure.StringWidth(label)) + 20;
        widths.push_back(w);
        widest = std::max(widest, w);
    }
    for (float& w : widths) {
        if (widthStyle == B_WIDTH_FROM_WIDEST)
            w = std::max(kUsualButtonWidth, widest);
        else if (widthStyle == B_WIDTH_AS_USUAL)
            w = std::max(kUsualButtonWidth, w);
    }
    const float buttonHeight = std::ceil(fh.ascent) + std::ceil(fh.descent) + 9;

    const float textLeft = type == B_EMPTY_ALERT ? kMargin : kTextLeftWithIcon;
    float buttonsWidth = 0;
    for (float w : widths)
        buttonsWidth += w;
    buttonsWidth += kButtonGap * float(widths.size() - 1) + (widths.size() == 3 ? 2 * kButtonGap : 0);
    const float width = std::max(textLeft + kTextWidth + kMargin, textLeft + buttonsWidth + kMargin);
    alertImpl->lines = wrap_text(&measure, alertImpl->text, width - textLeft - kMargin);
    const float textHeight = lineHeight * float(alertImpl->lines.size());
    const float bodyHeight = std::max(type == B_EMPTY_ALERT ? 0.0f : kIconSize + 4, textHeight);
    const float height = kMargin + bodyHeight + 12 + buttonHeight + kMargin;

    ResizeTo(width - 1, height - 1);
    auto* content = new AlertView(Bounds(), type, alertImpl->lines);
    content->SetFont(be_plain_font);
    AddChild(content);

    // Buttons from the right, the last (the default) rightmost. With three,
    // the first stands apart at the left, away from the other two.
    const float top = height - kMargin - buttonHeight;
    float right = width - kMargin;
    for (size_t i = labels.size(); i-- > 0;) {
        float left = right - widths[i] + 1;
        if (labels.size() == 3 && i == 0) left = textLeft;
        auto* message = new BMessage(kButtonPressed);
        message->AddInt32("be:index", int32(i));
        auto* button = new BButton(BRect(left, top, left + widths[i] - 1, top + buttonHeight - 1),
                                   ("_button" + std::to_string(i)).c_str(), labels[i], message);
        content->AddChild(button);
        right = left - 1 - kButtonGap;
        alertImpl->buttons.insert(alertImpl->buttons.begin(), button);
        if (std::strcmp(labels[i], "Cancel") == 0) alertImpl->cancelIndex = int32(i);
    }
    alertImpl->shortcuts.assign(alertImpl->buttons.size(), 0);
    alertImpl->buttons.back()->MakeDefault(true);
}

BAlert::~BAlert() = default;

int32 BAlert::Go() {
    std::shared_ptr<AlertAnswer> answer = alertImpl->answer;
    BWindow* owner = owner_for_alert(this);

    // Over the window that asks, else in the middle of the screen.
    int32 screenW = 1280, screenH = 1024;
    if (platform::Backend* backend = platform::current_backend()) backend->ScreenSize(&screenW, &screenH);
    BRect over(0, 0, double(screenW - 1), double(screenH - 1));
    if (owner && !owner->IsHidden()) over = owner->Frame();
    const BRect frame = Frame();
    double x = std::floor((over.left + over.right - frame.Width()) / 2);
    double y = std::floor((over.top + over.bottom - frame.Height()) / 2);
    x = std::clamp(x, 0.0, std::max(0.0, double(screenW) - frame.Width() - 1));
    y = std::clamp(y, 0.0, std::max(0.0, double(screenH) - frame.Height() - 1));
    MoveTo(x, y);

    Impl()->modalOwner = owner;
    if (owner) answer->owner = BMessenger(owner);
    const BMessenger self(this);
    Show();
    // From here on the alert may be gone at any moment: only answer is used.
    if (owner == nullptr) {
        answer->signal.Wait();
        return answer->index;
    }
    // The owner ignores input meanwhile but keeps its layout and paint.
    owner->Impl()->WaitUnderModal([&] { return answer->given.load(); }, [&] { answer->signal.Wait(); }, self);
    return answer->index;
}

void BAlert::SetShortcut(int32 index, char key) {
    if (index >= 0 && index < CountButtons()) alertImpl->shortcuts[size_t(index)] = key;
}

BButton* BAlert::ButtonAt(int32 index) const {
    return index >= 0 && index < CountButtons() ? alertImpl->buttons[size_t(index)] : nullptr;
}

const char* BAlert::Text() const { return alertImpl->text.c_str(); }

int32 BAlert::CountTextLines() const { return int32(alertImpl->lines.size()); }

const char* BAlert::TextLineAt(int32 index) const {
    if (index < 0 || index >= CountTextLines()) return nullptr;
    return alertImpl->lines[size_t(index)].c_str();
}

int32 BAlert::CountButtons() const { return int32(alertImpl->buttons.size()); }

alert_type BAlert::Type() const { return alertImpl->type; }

void BAlert::MessageReceived(BMessage* message) {
    switch (message->what) {
    case kButtonPressed: {
        int32 index = -1;
        message->FindInt32("be:index", &index);
        alertImpl->Answer(index);
        Quit();
        break;
    }
    default:
        BWindow::MessageReceived(message);
        break;
    }
}

void BAlert::DispatchMessage(BMessage* message, BHandler* handler) {
    if (message->what == B_KEY_DOWN && !alertImpl->answered) {
        const char* bytes = nullptr;
        int32 mods = 0;
        message->FindInt32("modifiers", &mods);
        if (message->FindString("bytes", &bytes) == B_OK && bytes && bytes[0] && !bytes[1] &&
            (mods & B_COMMAND_KEY) == 0) {
            const char key = bytes[0];
            int32 press = -1;
            if (key == B_ENTER)
                press = CountButtons() - 1;
            else if (key == B_ESCAPE)
                press = alertImpl->cancelIndex;
            for (int32 i = 0; press < 0 && i < CountButtons(); ++i) {
                const char c = alertImpl->shortcuts[size_t(i)];
                if (c != 0 && std::tolower(uint8(c)) == std::tolower(uint8(key))) press = i;
            }
            if (press >= 0) {
                ButtonAt(press)->Invoke();
                return;
            }
        }
    }
    BWindow::DispatchMessage(message, handler);
}

bool BAlert::QuitRequested() {
    // Closing the alert some other way than by a button counts as Cancel,
    // or as the only button; an alert that asks a real question stays.
    if (alertImpl->answered) return true;
    if (alertImpl->cancelIndex >= 0) {
        alertImpl->Answer(alertImpl->cancelIndex);
        return true;
    }
    if (CountButtons() == 1) {
        alertImpl->Answer(0);
        return true;
    }
    return false;
}
