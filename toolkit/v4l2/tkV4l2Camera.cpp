// Placeholder: replaced by the V4L2 backend.
