/* The one translation unit that compiles nanosvg (the copy in Debian's libsdl2-image source,
   extracted by scripts/nanosvg-headers). That copy leaves its standard includes commented out
   and marks a qsort callback SDLCALL, so both are supplied here. It never reads files: the
   file reader needs HAVE_STDIO_H, which stays undefined, and <image> elements are ignored. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#define SDLCALL
#define NANOSVG_IMPLEMENTATION
#include <nanosvg/nanosvg.h>
#define NANOSVGRAST_IMPLEMENTATION
#include <nanosvg/nanosvgrast.h>
