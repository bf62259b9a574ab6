#if defined(A)
#endif
#endif
TECHNIQUE t { }
