#pragma once

// The program's one name on the desktop, in reverse-DNS form: its desktop entry is this plus
// ".desktop", and it is the name the running program owns on the session bus.
inline constexpr const char* applicationId = "com.tallowby.glowmill";
