// The media module's sources live in this folder.
