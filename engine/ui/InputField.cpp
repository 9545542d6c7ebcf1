/*
 * Edits one line of text while the field holds the focus. Typing and Backspace build a changed
 * copy and hand it to SetText, which ignores equal text and otherwise updates the label before
 * raising onValueChanged. The focus is recorded both here and in the UiSystem, and EndEdit clears
 * both sides.
 */
#include "engine/ui/InputField.h"

#include "engine/content/Fields.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"

namespace engine {

void InputField::SetText(std::string t) {
    if (t == text_) return;
    text_ = std::move(t);
    Changed();
}

void InputField::Changed() {
    if (Text* label = textComponent.get()) label->SetText(text_);
    onValueChanged.Raise(text_);
}

void InputField::Select() {
    if (!IsInteractable()) return;
    UiSystem::Of(world()).SetFocus(this);
}

void InputField::EndEdit() {
    if (!focused_) return;
    // Cleared before the callback is raised, so a handler that calls EndEdit again returns at the
    // check above.
    focused_ = false;
    if (UiSystem* ui = world().GetSystem<UiSystem>(); ui && ui->focused_ == this) ui->focused_.reset();
    onEndEdit.Raise(text_);
}

void InputField::AppendText(std::string_view typed) {
    if (!focused_ || !IsInteractable()) return;
    std::string next = text_;
    for (char ch : typed) {
        if (contentType == InputContentType::IntegerNumber) {
            const bool digit = ch >= '0' && ch <= '9';
            // Looks at the text built so far: "-5" typed into an empty field is kept whole, while
            // "5-3" loses its minus and becomes 53.
            const bool sign = (ch == '-' || ch == '+') && next.empty();
            if (!digit && !sign) continue;
        } else if (ch == '\n' || ch == '\r') {
            continue;  // one line
        }
        next.push_back(ch);
    }
    SetText(std::move(next));
}

void InputField::Backspace() {
    if (!focused_ || text_.empty()) return;
    std::string next = text_;
    // Drop continuation bytes, then the lead byte of the last UTF-8 sequence.
    while (!next.empty() && (static_cast<unsigned char>(next.back()) & 0xC0) == 0x80) next.pop_back();
    // For "é" (bytes C3 A9) the loop has dropped A9 and this drops C3.
    if (!next.empty()) next.pop_back();
    SetText(std::move(next));
}

void InputField::OnRelease(const PointerEvent&, bool over) {
    if (over) Select();
}

void InputField::OnDisable() {
    EndEdit();
}

void InputField::Reflect(Fields& f) {
    UiControl::Reflect(f);
    f.Field("text", text_);
    f.Enum("contentType", contentType,
           {{"Standard", InputContentType::Standard}, {"IntegerNumber", InputContentType::IntegerNumber}});
    f.Field("textComponent", textComponent);
}

}  // namespace engine
