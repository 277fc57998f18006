/* The model document (data/model.json), linked into the library as read-only
   bytes. SP_MODEL_DOCUMENT is the file's absolute path, given by the build. */
#if defined(__ELF__)
    .section .rodata.sp_model_document, "a"
#else
    .section .rdata, "dr"
#endif
    .balign 16
    .globl sp_model_document_bytes
sp_model_document_bytes:
    .incbin SP_MODEL_DOCUMENT
sp_model_document_bytes_end:
    .byte 0
    .balign 8
    .globl sp_model_document_size
sp_model_document_size:
    .quad sp_model_document_bytes_end - sp_model_document_bytes
#if defined(__ELF__)
    .section .note.GNU-stack, "", @progbits
#endif
