// Closes a layout expansion begun with layout/begin.h.
#undef ROUTINE
#undef GLOBAL
#undef TABLE
#undef VALUE
#undef ALIAS
#undef IMPORT
#undef GAME_CODE
#undef KOLV_COLUMN
