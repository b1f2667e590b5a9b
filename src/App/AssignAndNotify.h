#pragma once

#include <utility>

// Assigns `value` to `field` and, when that changed it, notifies. Returns whether it changed, for a
// setter that has more to do then. The notice is a callable, or a signal of the object:
//
//   void Thing::setName(const QString& name) { assignAndNotify(this, m_name, name, &Thing::nameChanged); }
template <typename Field, typename Value, typename Notify>
bool assignAndNotify(Field& field, Value&& value, Notify&& notify)
{
    if (field == value)
        return false;
    field = std::forward<Value>(value);
    std::forward<Notify>(notify)();
    return true;
}

template <typename Object, typename Field, typename Value>
bool assignAndNotify(Object* object, Field& field, Value&& value, void (Object::*changed)())
{
    return assignAndNotify(field, std::forward<Value>(value), [&] { emit(object->*changed)(); });
}
