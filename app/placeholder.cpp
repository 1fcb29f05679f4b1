// Filled by the application layer.
