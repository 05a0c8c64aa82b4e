#pragma once

// The table of contents of a book: the lines of "[st].txt", its entries and the index over them.
#include "book/core/st_txt.h"
#include "book/core/toc_entry.h"
#include "book/core/toc_index.h"
