/* The desktop's embedded files, linked in as read-only bytes: the catalog,
   the model description, the seven DejaVu faces and the window icon. Each
   DESKTOP_* macro is the file's absolute path, given by the build. Every
   blob is followed by a zero byte (not counted in its size). */
#if defined(__ELF__)
    .section .rodata.desktop_embedded, "a"
#else
    .section .rdata, "dr"
#endif

#define EMBED(name, path)            \
    .balign 16;                      \
    .globl name##_bytes;             \
name##_bytes:                        \
    .incbin path;                    \
name##_bytes_end:                    \
    .byte 0;                         \
    .balign 8;                       \
    .globl name##_size;              \
name##_size:                         \
    .quad name##_bytes_end - name##_bytes

EMBED(desktop_catalog, DESKTOP_CATALOG)
EMBED(desktop_model_description, DESKTOP_MODEL_DESCRIPTION)
EMBED(desktop_font_sans, DESKTOP_FONT_SANS)
EMBED(desktop_font_bold, DESKTOP_FONT_BOLD)
EMBED(desktop_font_mono, DESKTOP_FONT_MONO)
EMBED(desktop_font_mono_bold, DESKTOP_FONT_MONO_BOLD)
EMBED(desktop_font_serif, DESKTOP_FONT_SERIF)
EMBED(desktop_font_serif_italic, DESKTOP_FONT_SERIF_ITALIC)
EMBED(desktop_font_serif_bold, DESKTOP_FONT_SERIF_BOLD)
EMBED(desktop_icon_png, DESKTOP_ICON_PNG)

#if defined(__ELF__)
    .section .note.GNU-stack, "", @progbits
#endif
