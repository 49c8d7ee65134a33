// The tween module's sources live in this folder.
