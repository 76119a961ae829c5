// Lighting the finished height field from a random direction and redrawing it.
#pragma once

void ShadeRelief();
