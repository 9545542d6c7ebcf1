#pragma once
// SceneDocument: a scene file kept as its text is, for writing edits of the live objects back into it.
//
// The file is held in its own key order; an edit rewrites only the key it changes (a field, a position),
// through the same Reflect that loaded it, and keeps the value's form (14.0 stays 14.0 while unchanged).
// Objects keep their ids; a template instance keeps only the overrides that differ from its template.
// The canonical text (CanonicalText) is the one form of content files: JSON indented by one space a level,
// one value a line, ASCII only (other characters as \u escapes), a final newline; the form the level
// generator's json.dumps(indent=1) writes.
//
//   engine::SceneDocument doc;
//   if (!doc.Open(content, scene.path(), error)) ...;   // the scene must have been loaded from that file
//   doc.WriteField(*gate, "multiplier", error);          // after the live field was changed
//   doc.Save(error);
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Object.h"

namespace engine {

class Component;
class Content;
class GameObject;
class Transform;

using OrderedJson = nlohmann::ordered_json;

/// The canonical text of a content file (what --resave and the editor's save write).
std::string CanonicalText(const OrderedJson& document);
/// Reads and parses a file keeping its key order; false with "<path>: <why>". Never throws.
bool ReadOrderedJsonFile(const std::string& path, OrderedJson& out, std::string& error);
/// Replaces the file through a temporary file and a rename, so that a failed write loses nothing.
bool WriteTextFile(const std::string& path, const std::string& text, std::string& error);

/// `value` merged into `old` keeping old's form: key order, numbers that did not change, integer
/// numbers where old had integers. Floats are written in their shortest single-precision form.
OrderedJson MergeValue(const OrderedJson& old, const nlohmann::json& value);

class SceneDocument {
  public:
    /// Reads the scene file `path` (relative to the content folder) and binds it to the objects the
    /// content built from it at its latest load (Content::Origins). False with `error`.
    bool Open(Content& content, const std::string& path, std::string& error);
    /// Binds to objects built elsewhere (a scratch world); `origins` as Content::Origins lists them.
    bool Open(Content& content, const std::string& path,
              const std::vector<std::pair<ObjectId, std::string>>& origins, std::string& error);

    /// Binds `document` (an unsaved edit of the file that the objects were built from) instead of the file.
    void Open(Content& content, const std::string& path, OrderedJson document,
              const std::vector<std::pair<ObjectId, std::string>>& origins);

    const std::string& path() const { return path_; }
    const OrderedJson& document() const { return doc_; }
    /// Replaces the held document (undo, redo); the bindings stay.
    void SetDocument(OrderedJson document) { doc_ = std::move(document); }
    /// The file's text as Save writes it.
    std::string Text() const;
    bool Save(std::string& error) const;

    /// True when the object was loaded from this file or lies inside a template instance of it.
    bool Contains(const GameObject& object) const;
    /// The file's id of an object built from this file; empty when it has none.
    std::string IdOf(const GameObject& object) const;
    /// The live object of the file's entry with this id; null when none is alive.
    GameObject* FindId(const std::string& id) const;
    /// The object with an entry of its own that holds `object`: itself, or the template instance around it.
    GameObject* EntryObject(const GameObject& object) const;

    /// Every reflected field of the component as the file would name it (references by id or template).
    nlohmann::json FieldsJson(Component& component) const;
    /// Writes the live value of one reflected field (a top-level name of the component's Reflect).
    bool WriteField(Component& component, const std::string& field, std::string& error);
    /// Writes the live local position of the object.
    bool WritePosition(const GameObject& object, std::string& error);
    /// Writes "position", "rotation" (Euler degrees) or "scale" of the object; an unchanged value keeps
    /// its text, a template instance's value equal to its template's is left out.
    bool WriteTransform(const GameObject& object, const std::string& key, std::string& error);
    /// Writes the object's own activity ("active").
    bool WriteActive(const GameObject& object, std::string& error);
    /// Appends a component entry {"type": ...} for a component added to the object.
    bool AddComponent(const GameObject& object, const std::string& type, std::string& error);
    /// Appends a root entry for a live instance of a template: id, template, position.
    bool AddInstance(const GameObject& object, const std::string& templatePath, std::string& error);
    /// Takes the object's entry out of the file (a deleted object).
    bool Remove(const GameObject& object, std::string& error);

    /// Drops every template-instance override whose value is the template's own; returns how many.
    int DropRedundantOverrides(std::string& error);

  private:
    struct Place {
        OrderedJson* entry = nullptr;              // the object's entry, or its instance root's
        std::string inner;                         // path inside the instance ("" for the root)
        const GameObject* instanceRoot = nullptr;  // set for objects of template instances
    };
    bool Locate(const GameObject& object, Place& place, std::string& error);
    OrderedJson* Entry(const GameObject& object);
    const GameObject* Counterpart(const Place& place, std::string& error);

    Content* content_ = nullptr;
    std::string path_;
    OrderedJson doc_;
    std::unordered_map<std::uint32_t, std::pair<ObjectId, std::string>> origins_;
};

}  // namespace engine
