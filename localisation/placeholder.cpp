// Filled by the localisation layer.
