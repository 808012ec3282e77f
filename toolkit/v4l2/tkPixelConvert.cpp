// Placeholder: replaced by the pixel conversions.
