// The legacy OpenGL interface, as the platform's framework offers it: Mesa's
// compatibility profile here.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>
