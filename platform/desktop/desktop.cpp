// The SDL2 + OpenGL front-end lives in this folder.
