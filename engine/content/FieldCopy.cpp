/*
 * Copies a component's reflected fields by recording them in visit order and playing them back
 * into another component, swapping references to copied objects for their copies on the way.
 */
#include "engine/content/FieldCopy.h"

#include <cassert>

#include "engine/core/Log.h"

namespace engine {

// Once ok_ is false every later Take fails too, so the remaining fields keep their values. Where
// asserts are compiled out, this flag is what makes CopyFields log and return false.
bool ApplyFields::Mismatch() {
    assert(false && "Reflect visited different fields while copying; it must visit the same list every time");
    ok_ = false;
    return false;
}

void ApplyFields::Field(const char*, MethodBinding& v) {
    if (Take(v)) v.target = remap_.Map(v.target);
}

void ApplyFields::Field(const char*, std::vector<MethodBinding>& v) {
    if (Take(v))
        for (MethodBinding& m : v) m.target = remap_.Map(m.target);
}

void ApplyFields::RefField(const char*, ObjectId& id, const RefType&) {
    if (Take(id)) id = remap_.Map(id);
}

void ApplyFields::RefListField(const char*, std::vector<ObjectId>& ids, const RefType&) {
    if (Take(ids))
        for (ObjectId& id : ids) id = remap_.Map(id);
}

bool CopyFields(Component& from, Component& to, const IdRemap& remap, std::vector<FieldValue>& scratch) {
    scratch.clear();
    CaptureFields capture(scratch);
    from.Reflect(capture);
    ApplyFields apply(scratch, remap);
    to.Reflect(apply);
    if (!apply.ok())
        Log::Error(std::string("copying ") + from.TypeName() +
                   ": its Reflect visits a different list each time");
    return apply.ok();
}

}  // namespace engine
