/*
 * Counts each set and remove as a write, even when nothing changes.
 */
#include "support/MemoryPreferences.h"

void MemoryPreferences::remove(const QString& key)
{
    m_values.remove(key);
    ++m_writes;
}

void MemoryPreferences::set(const QString& key, Value value)
{
    m_values.insert(key, std::move(value));
    ++m_writes;
}
