#pragma once

#include <utility>

// Assigns `value` to `field` and, when that changed it, emits the object's `changed` signal. Returns
// whether it changed, for a setter that has more to do then.
//
//   void Thing::setName(const QString& name) { assignAndNotify(this, m_name, name, &Thing::nameChanged); }
template <typename Object, typename Field, typename Value>
bool assignAndNotify(Object* object, Field& field, Value&& value, void (Object::*changed)())
{
    if (field == value)
        return false;
    field = std::forward<Value>(value);
    emit(object->*changed)();
    return true;
}
