/* placeholder: replaced by the link layout */
