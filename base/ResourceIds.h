/* Every resource ID of the program file. Its resource scripts include this file too, so what
   they see is plain #define lines. */
#ifndef NUDGEWELL_RESOURCE_IDS_H
#define NUDGEWELL_RESOURCE_IDS_H

/* The rings: the program file's own icon (the first icon resource is the one the shell shows),
   the tray icon and the startup window's picture, and the picture of the today's window. */
#define IDI_RINGS 1
/* The notepad sheet of the reminder windows. */
#define IDI_NOTEPAD 2

#ifndef RC_INVOKED
inline constexpr int kRingsIconId = IDI_RINGS;
inline constexpr int kNotepadIconId = IDI_NOTEPAD;
#endif

#endif
