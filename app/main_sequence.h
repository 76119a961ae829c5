// The run: palette, terrain, shading, one key, text mode, the notice, the end.
#pragma once

[[noreturn]] void MainSequence();
