// Name completion shared by template and patch files.
#pragma once

// Upper-cases `name` in place and, when it holds no '.', appends "." and `extension`.
// `size` is the buffer size of `name`; returns 0 (and leaves `name` untouched) when the
// completed name would not fit, 1 otherwise.
int appendext(char* name, int size, const char* extension);
