// Headers only; the library needs one source.
