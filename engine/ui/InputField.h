#pragma once
// InputField: an editable line of text.
//
// A tap on the field focuses it; typed text (UiSystem::TypeText) goes to the focused field; a press
// anywhere else, EndEdit() or Submit ends the edit and raises onEndEdit. Typed characters are checked
// against contentType; text set in code or in the scene is taken as it is.
#include <string>
#include <string_view>

#include "engine/core/Callback.h"
#include "engine/ui/UiControl.h"

namespace engine {

class Text;

enum class InputContentType { Standard, IntegerNumber };

class InputField : public UiControl {
  public:
    ENGINE_COMPONENT(InputField)

    /// IntegerNumber accepts digits, and a '-' or '+' in front of everything else.
    InputContentType contentType = InputContentType::Standard;
    /// Optional label that shows the text; kept equal to text().
    Ref<Text> textComponent;

    /// Raised with the text whenever it changes.
    Callback<const std::string&> onValueChanged;
    /// Raised with the text when an edit ends (the field loses focus).
    Callback<const std::string&> onEndEdit;

    const std::string& text() const { return text_; }
    void SetText(std::string t);

    bool isFocused() const { return focused_; }
    /// Focuses the field (the UiSystem drops the focus of any other field).
    void Select();
    /// Ends the edit: raises onEndEdit when the field was focused.
    void EndEdit();
    /// Appends the characters that contentType accepts; nothing when the field is not focused or not
    /// interactable. UTF-8 bytes pass through for Standard.
    void AppendText(std::string_view typed);
    /// Removes the last character (a whole UTF-8 sequence) while focused.
    void Backspace();

    void OnRelease(const PointerEvent& event, bool over) override;
    void OnDisable() override;
    void Reflect(Fields& fields) override;

  private:
    friend class UiSystem;
    void Changed();

    std::string text_;
    bool focused_ = false;
};

}  // namespace engine
