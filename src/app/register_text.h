#pragma once
// RegisterText lives in commands/, beside the register reads it builds on; this name stays for
// code written against the old place until it moves to "commands/register_text.h".
#include "commands/register_text.h"
