// Keeps a library of a subsystem without classes yet linkable.
